# The version is the project's, taken from the top CMakeLists.txt.
import pathlib
import re

from setuptools import setup

top = pathlib.Path(__file__).resolve().parent.parent / "CMakeLists.txt"
version = re.search(r"project\(\s*Pexan\s+VERSION\s+([0-9.]+)", top.read_text()).group(1)
setup(version=version)
