"""The package is generated from the host simulator's descriptions: what
hostsim --describe --json says is what Python offers."""

import inspect
import json
import subprocess

import pytest

import indicators_suite as suite
from conftest import HOSTSIM


def described(*args):
    return json.loads(subprocess.run([str(HOSTSIM), *args, "--describe", "--json"], capture_output=True,
                                     text=True, check=True).stdout)["libraries"]


def test_the_packages_descriptions_are_the_host_simulators():
    assert suite.descriptions() == described()


@pytest.mark.parametrize("desc", described(), ids=lambda d: d["name"])
def test_every_library_has_its_class_and_function(desc):
    assert described(desc["name"]) == [desc]
    cls, fn = getattr(suite, desc["module"]), getattr(suite, desc["name"])
    params = [(p["name"], p["default"]) for p in desc["init"]["params"]]
    assert [(p.name, p.default) for p in inspect.signature(cls).parameters.values()][:len(params)] == params
    assert [(p.name, p.default) for p in list(inspect.signature(fn).parameters.values())[1:len(params) + 1]] == params
    inst = cls()
    for g in desc["getters"]:
        name = g["export"][len(desc["module"]) + 1:]
        if g["args"] == ["id"]:
            assert isinstance(getattr(inst, name), int if g["result"] == "int32" else float), name
        else:
            assert isinstance(getattr(inst, name)(1, 1.0), float), name
