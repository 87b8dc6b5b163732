"""Makes the packages from the build tree with cpack, and lists what they should hold."""

import subprocess
from pathlib import Path

CPACK_SECONDS = 120
PACKAGE_EXTENSIONS = {"ZIP": "zip", "NSIS": "exe"}
# Files that only keep an empty folder in the repository; the install rule leaves them out.
REPOSITORY_PLACEHOLDERS = {".gitkeep"}


def build_package(cpack, config, generator, output_folder, package_name):
    """Runs cpack on the build tree into a folder of its own and returns the package's path."""
    result = subprocess.run([cpack, "-G", generator, "--config", config, "-B", str(output_folder)],
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=CPACK_SECONDS)
    if result.returncode != 0:
        raise AssertionError(f"cpack -G {generator} failed:\n{result.stdout}\n{result.stderr}")
    package = Path(output_folder) / f"{package_name}.{PACKAGE_EXTENSIONS[generator]}"
    if not package.is_file():
        raise AssertionError(f"cpack did not write {package}:\n{result.stdout}")
    return package


def files_under(folder):
    """The files under a folder, as paths relative to it."""
    return {path.relative_to(folder).as_posix() for path in Path(folder).rglob("*") if path.is_file()}


def content_files(data_dir):
    """The content files that the packages ship under data/."""
    return {path for path in files_under(data_dir) if Path(path).name not in REPOSITORY_PLACEHOLDERS}
