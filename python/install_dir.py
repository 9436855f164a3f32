#!/usr/bin/env python3
"""Prints the directory, relative to PREFIX, where the package nibdec is to
be installed for this Python:

- for the prefix /usr on Debian (and its derivatives), Debian's own
  lib/python3/dist-packages, whichever Python runs this: Debian's Python is
  the only one that looks under /usr, and the Debian packages are built for
  it (python/CMakeLists.txt), even where the Python first on PATH is
  another, whose schemes know nothing of Debian's layout;
- for another prefix, with Debian's Python, lib/python3.X/dist-packages, as
  it looks there under /usr/local;
- elsewhere the platlib path of the posix_prefix scheme.

    install_dir.py PREFIX
"""

import os
import sys
import sysconfig

prefix = os.path.normpath(sys.argv[1])
if prefix == "/usr" and os.path.isfile("/etc/debian_version"):
    print("lib/python3/dist-packages")
elif "deb_system" in sysconfig.get_scheme_names():
    print(f"lib/python3.{sys.version_info.minor}/dist-packages")
else:
    path = sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})
    print(os.path.relpath(path, prefix))
