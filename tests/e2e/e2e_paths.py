"""Where the end-to-end tests find the built programs, the shared test data and their own
folders: given by the build (see CMakeLists.txt) through the environment."""

import os
import shutil

PROGRAM = os.environ.get("TAVRIK_PROGRAM", "")
STANDIN = os.environ.get("TAVRIK_STANDIN", "")
# A library that, preloaded into the program, kills it at a chosen rename (kill_at_rename.cpp).
KILL_AT_RENAME = os.environ.get("TAVRIK_KILL_AT_RENAME", "")
DATA = os.environ.get("TAVRIK_TEST_DATA", os.path.join(os.path.dirname(__file__), "..", "..", "..", "shared", "data"))
OUTPUT = os.environ.get("TAVRIK_E2E_OUTPUT", os.path.join(os.getcwd(), "e2e-output"))
SHOTS = os.path.join(OUTPUT, "shots")


def work_folder(name):
    """An empty folder for one journey's programs, application folders and stand-in data."""
    folder = os.path.join(OUTPUT, "work", name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder
