"""Where the program, the probes, the artifacts and the content tools are."""

import dataclasses
from pathlib import Path

REPOSITORY_ROOT = Path(__file__).resolve().parents[1]


@dataclasses.dataclass
class Settings:
    """Where the program and the probes are; `run_e2e_test.py` fills it from its command line."""

    program: Path = REPOSITORY_ROOT / "build" / "mingw-i686" / "bin" / "KRV1784.exe"
    window_probe: Path = REPOSITORY_ROOT / "build" / "mingw-i686" / "tests" / "e2e" / "e2e_window_probe.exe"
    debug_output_sample: Path = (
        REPOSITORY_ROOT / "build" / "mingw-i686" / "tests" / "e2e" / "e2e_debug_output_sample.exe"
    )
    report_box_sample: Path = REPOSITORY_ROOT / "build" / "mingw-i686" / "tests" / "e2e" / "e2e_report_box_sample.exe"
    artifacts: Path = REPOSITORY_ROOT / "build" / "e2e-artifacts"
    # The host-built content tools (scripts/host-tools.sh) and Assimp's test models
    # (assimp-testmodels), for tests that make or draw content.
    krvmesh: Path = REPOSITORY_ROOT / "build" / "host-tools" / "krvmesh" / "krvmesh"
    krv_preview: Path = REPOSITORY_ROOT / "build" / "host-tools" / "preview" / "krv_preview"
    test_models: Path = Path("/usr/share/assimp/models")


SETTINGS = Settings()
