"""The simulated reader for the tests: pexan-sim from PEXAN_SIM, serving a
pseudo-terminal and a USB socket, stopped by its pid."""
import os
import subprocess
import tempfile

import pytest

import pexan


class Simulator:
    def __init__(self, *cards):
        self.folder = tempfile.TemporaryDirectory()
        self.socket = os.path.join(self.folder.name, "usb.sock")
        self.pty = os.path.join(self.folder.name, "reader")
        arguments = [os.environ["PEXAN_SIM"], "--usb", self.socket, "--pty-link", self.pty]
        for card in cards:
            arguments += ["--card", card]
        self.process = subprocess.Popen(arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("ready"):
            self.stop()
            raise RuntimeError("pexan-sim did not get ready: %r" % line)

    def control(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.kill()
        self.process.wait()
        self.folder.cleanup()


@pytest.fixture
def simulator(request):
    """A simulator with the cards the test's `cards` mark names."""
    mark = request.node.get_closest_marker("cards")
    sim = Simulator(*(mark.args if mark else ()))
    yield sim
    sim.stop()


@pytest.fixture(params=["pty", "usb"])
def reader(request, simulator, monkeypatch):
    """The simulated reader opened on its serial side and on its USB side."""
    if request.param == "usb":
        monkeypatch.setenv("CH375_SIM", simulator.socket)
        port = "usb"
    else:
        port = simulator.pty
    with pexan.Reader(port) as opened:
        yield opened


def pytest_configure(config):
    config.addinivalue_line("markers", "cards(*descriptions): cards in the simulated reader")
