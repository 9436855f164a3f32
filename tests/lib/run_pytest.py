#!/usr/bin/env python3
"""Runs pytest on the given arguments with this Python, the one the module
was built for; where this Python has no pytest (a pyenv or a virtual
environment first on PATH, say), says so and exits with 77, which ctest
counts as skipped.

    run_pytest.py PYTEST_ARGUMENTS...
"""

import sys

try:
    import pytest
except ImportError:
    print(f"skipped: {sys.executable} has no pytest (Debian: python3-pytest)")
    sys.exit(77)

sys.exit(pytest.main(sys.argv[1:]))
