#!/usr/bin/env python3
"""Prints the directory, relative to PREFIX, where this Python looks for
modules installed under PREFIX: Debian's lib/python3/dist-packages for its
own prefix /usr, and lib/python3.X/dist-packages for others (/usr/local);
elsewhere the platlib path of the posix_prefix scheme.

    install_dir.py PREFIX
"""

import os
import sys
import sysconfig

prefix = sys.argv[1]
if "deb_system" in sysconfig.get_scheme_names():
    if os.path.normpath(prefix) == "/usr":
        print("lib/python3/dist-packages")
    else:
        print(f"lib/python3.{sys.version_info.minor}/dist-packages")
else:
    path = sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})
    print(os.path.relpath(path, prefix))
