#!/usr/bin/env python3
"""Runs the fenced shell and Python examples of README.md and docs/*.md against a build.

Every block fenced as ```sh, ```bash, ```shell or ```python runs; ```console, ```text and the rest are shown, never
run. An HTML comment on the line just above a block's fence adjusts it (several words may be combined):

    <!-- docs-test: exit=1 -->                 the block ends with status 1 (default 0)
    <!-- docs-test: needs=openfast/vorn5mw --> needs ../shared/openfast/vorn5mw (or --openfast DIR's vorn5mw):
                                               skipped with a message where absent
    <!-- docs-test: needs=python -->           needs the Python package in the build (blocks fenced python need it
                                               anyway)
    <!-- docs-test: needs=gnuplot -->          needs gnuplot on PATH
    <!-- docs-test: needs=unsanitized -->      needs a build without the sanitizers (a check of the module's own
                                               dependencies, for example)
    <!-- docs-test: skip=REASON -->            never run (REASON says why, for the reader of the source)

The blocks of one page run in order, from the root of a scratch copy of the repository (its folders linked, docs/ and
examples/ copied, build/ the build under test, ../shared the shared data where it exists, its openfast/ the folder
--openfast names, python3 the interpreter running this script), so that a later block may use what an earlier one
wrote into out/. A shell block runs under bash -e -o pipefail: it stops at its first failing command, so the command
whose status a block states goes last. A Python block runs with PYTHONPATH=build/python.
"""

import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

SHELL_LANGUAGES = {"sh", "bash", "shell"}
RUN_LANGUAGES = SHELL_LANGUAGES | {"python"}
FENCE = re.compile(r"^(```+|~~~+)\s*([A-Za-z0-9_+-]*)")
DIRECTIVE = re.compile(r"^<!--\s*docs-test:(.*?)-->\s*$")
TIMEOUT = 300  # seconds a block may take
# Folders copied into the scratch repository rather than linked: examples write figures into docs/ and find files
# beside their own (resolved) path in examples/.
COPIED = {"docs", "examples"}


class Block:
    def __init__(self, page, line, language, text, directives):
        self.page = page
        self.line = line
        self.language = language
        self.text = text
        self.exit = 0
        self.needs = []
        self.skip = None
        for word in directives.split():
            key, _, value = word.partition("=")
            if key == "exit":
                self.exit = int(value)
            elif key == "needs":
                self.needs.append(value)
            elif key == "skip":
                self.skip = directives.split("skip=", 1)[1].strip() or "(no reason given)"
                break
            else:
                raise ValueError(f"{page}:{line - 1}: unknown docs-test directive {word!r}")

    def where(self):
        return f"{self.page}:{self.line}"


def blocks_of(path, name):
    """The runnable blocks of a Markdown page, with the directive above each."""
    lines = path.read_text(encoding="utf-8").splitlines()
    blocks = []
    index = 0
    while index < len(lines):
        match = FENCE.match(lines[index].lstrip())
        if not match:
            index += 1
            continue
        fence, language = match.group(1), match.group(2).lower()
        indent = len(lines[index]) - len(lines[index].lstrip())
        start = index
        body = []
        index += 1
        while index < len(lines) and not lines[index].strip().startswith(fence):
            body.append(lines[index][indent:] if lines[index][:indent].strip() == "" else lines[index])
            index += 1
        index += 1
        above = lines[start - 1].strip() if start > 0 else ""
        directive = DIRECTIVE.match(above)
        if language in RUN_LANGUAGES:
            blocks.append(Block(name, start + 1, language, "\n".join(body) + "\n",
                                directive.group(1) if directive else ""))
        elif directive:
            fenced = language or "without a language"
            raise ValueError(f"{name}:{start}: a docs-test directive above a block fenced {fenced}, which never runs")
    return blocks


def scratch_repository(source, build, shared, openfast, root):
    """A copy of the repository to run the blocks in: folders linked, those a block may write into copied, build/ the
    build under test, ../shared the shared data (its openfast/ the decks the build was configured with, when given)."""
    repo = root / "repo"
    repo.mkdir()
    for entry in source.iterdir():
        if entry.name in {".git", "out"} or entry.name.startswith("build"):
            continue
        if entry.name in COPIED:
            shutil.copytree(entry, repo / entry.name)
        else:
            (repo / entry.name).symlink_to(entry)
    (repo / "build").symlink_to(build)
    # python3 in a block is the interpreter the build's package is for.
    (root / "bin").mkdir()
    (root / "bin" / "python3").symlink_to(sys.executable)
    if openfast is not None:
        (root / "shared").mkdir()
        if shared is not None and shared.is_dir():
            for entry in shared.iterdir():
                if entry.name != "openfast":
                    (root / "shared" / entry.name).symlink_to(entry)
        if openfast.is_dir():
            (root / "shared" / "openfast").symlink_to(openfast)
    elif shared is not None and shared.is_dir():
        (root / "shared").symlink_to(shared)
    return repo


def missing_need(need, repo, build):
    """Why a block's need is not met here, or None."""
    if need == "python":
        return None if (build / "python" / "discon").is_dir() else f"the Python package is not built in {build}"
    if need == "unsanitized":
        cache = build / "CMakeCache.txt"
        sanitized = cache.is_file() and "DISCON_SANITIZE:BOOL=ON" in cache.read_text(encoding="utf-8")
        return f"{build} is a sanitizer build" if sanitized else None
    if need == "gnuplot":
        return None if shutil.which("gnuplot") else "gnuplot is not installed"
    if need.startswith("openfast/"):
        deck = repo.parent / "shared" / need
        return None if deck.is_dir() else f"the shared deck {need} is absent (../shared/{need}, or --openfast)"
    return f"unknown need {need!r}"


def run_block(block, repo, log):
    if block.language == "python":
        command = [sys.executable, "-c", block.text]
    else:
        command = ["bash", "-e", "-o", "pipefail", "-c", block.text]
    environment = dict(os.environ, PYTHONPATH=str(repo / "build" / "python"), LC_ALL="C",
                       PATH=f"{repo.parent / 'bin'}{os.pathsep}{os.environ.get('PATH', '')}")
    started = time.monotonic()
    try:
        result = subprocess.run(command, cwd=repo, env=environment, capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        log(f"FAIL {block.where()}: did not end within {TIMEOUT} s")
        return False
    seconds = time.monotonic() - started
    if result.returncode == block.exit:
        log(f"ok   {block.where()} ({block.language}, exit {result.returncode}, {seconds:.2f} s)")
        return True
    log(f"FAIL {block.where()}: exit status {result.returncode}, the page says {block.exit}")
    log("---- block\n" + block.text.rstrip())
    for name, text in (("stdout", result.stdout), ("stderr", result.stderr)):
        tail = text.splitlines()[-40:]
        if tail:
            log(f"---- {name} (last {len(tail)} lines)\n" + "\n".join(tail))
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, type=pathlib.Path, help="the repository")
    parser.add_argument("--build", required=True, type=pathlib.Path, help="the build folder under test")
    parser.add_argument("--shared", type=pathlib.Path,
                        help="the shared data folder (default: ../shared beside the repository)")
    parser.add_argument("--openfast", type=pathlib.Path,
                        help="the shared OpenFAST decks, seen by the blocks as ../shared/openfast (default: the shared "
                             "data folder's openfast/)")
    parser.add_argument("pages", nargs="*", help="pages to run, relative to the repository (default: all)")
    arguments = parser.parse_args()
    source = arguments.source.resolve()
    build = arguments.build.resolve()
    shared = arguments.shared.resolve() if arguments.shared else source.parent / "shared"
    openfast = arguments.openfast.resolve() if arguments.openfast else None
    pages = arguments.pages or ["README.md"] + sorted(
        str(path.relative_to(source)) for path in (source / "docs").glob("*.md"))

    failures = 0
    counts = {"ran": 0, "skipped": 0}
    with tempfile.TemporaryDirectory(prefix="discon-docs-") as scratch:
        for page in pages:
            blocks = blocks_of(source / page, page)
            if not blocks:
                continue
            page_root = pathlib.Path(scratch) / page.replace("/", "_")
            page_root.mkdir()
            repo = scratch_repository(source, build, shared, openfast, page_root)
            for block in blocks:
                needs = block.needs + (["python"] if block.language == "python" else [])
                why = block.skip or next((m for m in (missing_need(n, repo, build) for n in needs) if m), None)
                if why:
                    print(f"skip {block.where()}: {why}")
                    counts["skipped"] += 1
                    continue
                counts["ran"] += 1
                if not run_block(block, repo, print):
                    failures += 1
    print(f"{counts['ran']} blocks run, {counts['skipped']} skipped, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
