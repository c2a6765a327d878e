#!/usr/bin/python
# -*- coding: utf-8 -*-

# Copyright: (c) 2026, the vrn718 project
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: keymap
short_description: Program a VRN-718 keypad with a key map unless it holds that map already
description:
  - Runs C(vrn718 apply) on the managed host. It reads the keypad out and compares it with the
    key map as C(vrn718 verify) does; when the keypad holds the map already nothing is written
    and the task is C(ok). Otherwise the keypad's old map is saved as a backup, the map is
    written, read back and verified, and the task is C(changed).
  - The map comes from the controller (I(src)), from the task (I(content)) or from the managed
    host (I(map)). With I(src) or I(content) check mode and diff mode compare the keypad with the
    very map the task would write, so no copy task is needed before.
  - In check mode the keypad is read and compared, never written, and no file is created. A
    simulated keypad whose memory file does not exist yet is compared as a new, empty keypad.
  - In diff mode the keypad's map and the new map are shown in the text form.
version_added: "1.0.0"
author: vrn718 project (!UNKNOWN)
requirements:
  - C(vrn718) on the managed host's PATH.
options:
  src:
    description:
      - The key map on the controller, as a key map file or in the text form. A relative path is
        looked up as M(ansible.builtin.copy) looks up its I(src) (the role's or playbook's
        C(files/) folder first).
      - The collection's action plugin reads it and hands it to the module; nothing is left on
        the managed host.
    type: path
  content:
    description:
      - The key map in the text form, as a string (for example from a template lookup).
    type: str
  map:
    description:
      - The key map on the managed host, as a key map file or in the text form.
    type: path
  device:
    description:
      - The serio_raw device of the keypad, for example C(/dev/serio_raw0). It may not be empty.
      - Without I(device) the program's simulated keypad is used.
    type: str
  sim_memory:
    description:
      - The memory file of the simulated keypad. Without it the program's default is used
        (C($XDG_STATE_HOME/vrn718/keypad.mem), else C(~/.local/state/vrn718/keypad.mem)).
    type: path
  backup:
    description:
      - Save the keypad's old map before writing, under C($XDG_STATE_HOME/vrn718/backups/) (else
        C(~/.local/state/vrn718/backups/)) of the user the task runs as.
      - A backup that cannot be written fails the task before anything is written.
    type: bool
    default: true
  verify:
    description:
      - Read the keypad back after writing and fail unless it holds the map.
    type: bool
    default: true
  timeout:
    description:
      - Seconds after which the module stops C(vrn718) as if the task had been stopped, and
        reports how far it got (C(changed) when bytes of the map were sent). It must be a
        positive number; without it the module waits for C(vrn718) to end.
      - The task keyword C(timeout) ends the task without waiting for the module's result; the
        module still stops C(vrn718), but the task is then reported as failed and not changed.
    type: int
attributes:
  action:
    description: The collection's action plugin reads I(src) on the controller.
    support: full
  check_mode:
    description: Can run in check mode and return the changed status it predicts without
      writing the keypad or creating any file.
    support: full
  diff_mode:
    description: Returns the keypad's key map and the new map in the text form, before and after.
    support: full
notes:
  - Exactly one of I(src), I(content) and I(map) gives the map.
  - I(device) and I(sim_memory) exclude each other.
  - Do not press the keypad's keys while the task runs.
  - When the task is stopped (a task C(timeout), Ctrl+C, a dropped connection), the module stops
    C(vrn718) in turn, which ends at the next byte, sends the keypad its closing pair and reports
    how far it got; the task then fails, C(changed) when bytes of the map were sent.
  - This module was the loose module C(vrn718_keymap); its options are the same, with I(src)
    and I(content) added.
"""

EXAMPLES = r"""
- name: The till's keypad holds the shop's key map, kept beside the playbook
  vrn718.keypad.keymap:
    src: shop.txt
    device: /dev/serio_raw0

- name: A map written out by a template, without a file on the till
  vrn718.keypad.keymap:
    content: "{{ lookup('ansible.builtin.template', 'till.txt.j2') }}"
    device: /dev/serio_raw0

- name: A map that is on the till already
  vrn718.keypad.keymap:
    map: /etc/vrn718/shop.txt
    device: /dev/serio_raw0

- name: Try a map on the simulated keypad, without a backup
  vrn718.keypad.keymap:
    src: shop.txt
    sim_memory: /tmp/keypad.mem
    backup: false
"""

RETURN = r"""
changed:
  description: Whether the keypad was (in check mode, would be) written.
  returned: always
  type: bool
msg:
  description: What the program said, or why it failed.
  returned: always
  type: str
  sample: the keypad already holds /etc/vrn718/shop.txt; nothing was written
backup_file:
  description: The backup of what the keypad held before it was written.
  returned: when a backup was made
  type: str
  sample: /root/.local/state/vrn718/backups/till3-serio_raw0-20250314T101502Z.txt
verified:
  description: Whether the keypad was read and found to hold the map.
  returned: always
  type: bool
bytes_sent:
  description: Bytes sent to the keypad.
  returned: always
  type: int
seconds:
  description: How long the program ran.
  returned: always
  type: float
rc:
  description: The program's exit status (0 success, 1 the maps differ after writing, 2 bad
    usage, 3 the keypad or link failed, 4 a file could not be read, parsed or written, 128 + N
    stopped by signal N).
  returned: always
  type: int
"""

import json
import os
import re
import select
import signal
import threading

from ansible.module_utils.basic import AnsibleModule

# The signals that stop the task: a task timeout or Ctrl+C (SIGINT, SIGTERM) and a dropped
# connection (SIGHUP).
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Stopper(object):
    """Passes a stop on to vrn718, which then ends at the next byte and reports its result.

    The module stops it when it is signalled itself, and when nobody is left to read its result
    (the reader of its standard output has gone, as when the controller gave up on the task).
    """

    def __init__(self):
        self.process = None
        self.signal = None
        self.lock = threading.Lock()

    def started(self, process):
        with self.lock:
            self.process = process
            if self.signal:
                process.send_signal(self.signal)

    def stop(self, signum):
        with self.lock:
            if self.signal:
                return
            self.signal = signum
            if self.process and self.process.poll() is None:
                self.process.send_signal(signum)

    def on_signal(self, signum, frame):
        self.stop(signum)

    def watch_output(self):
        poller = select.poll()
        poller.register(1, 0)  # only errors and hang-ups: the reader is gone
        while self.signal is None:
            if poller.poll(1000):
                self.stop(signal.SIGHUP)
                return

    def install(self):
        for signum in STOP_SIGNALS:
            signal.signal(signum, self.on_signal)
        watcher = threading.Thread(target=self.watch_output)
        watcher.daemon = True
        watcher.start()


def simulated_memory(params):
    """The memory file of the simulated keypad, as vrn718 chooses it; None for a real keypad."""
    if params["device"] is not None:
        return None
    if params["sim_memory"]:
        return params["sim_memory"]
    state = os.environ.get("XDG_STATE_HOME", "")
    home = os.environ.get("HOME", "")
    if state.startswith("/"):
        return os.path.join(state, "vrn718", "keypad.mem")
    if home.startswith("/"):
        return os.path.join(home, ".local", "state", "vrn718", "keypad.mem")
    return None  # vrn718 says that it has no memory file


def refusal(params):
    """Why the parameters cannot be run, or None."""
    if params["src"] is not None:
        return ("src is a file on the controller: the collection's action plugin reads it, so name "
                "the module as vrn718.keypad.keymap (or give content or map)")
    if params["device"] is not None and not params["device"].strip():
        return ("device is empty: give the keypad's serio_raw device (e.g. /dev/serio_raw0), "
                "or leave device out for the simulated keypad")
    if params["timeout"] is not None and params["timeout"] <= 0:
        return "timeout must be a positive number of seconds, not %d" % params["timeout"]
    return None


def apply_command(module, vrn718, sim_memory):
    params = module.params
    command = [vrn718]
    if params["device"] is not None:
        command += ["--device", params["device"]]
    if sim_memory:
        command += ["--sim-memory", sim_memory]
    command += ["apply", "--json", "--quiet"]
    if module.check_mode:
        command.append("--check")
    if module._diff:
        command.append("--diff")
    if not params["backup"]:
        command.append("--no-backup")
    if not params["verify"]:
        command.append("--no-verify")
    # After "--" a map named "-shop.txt" is not taken for an option; "-" reads content from stdin.
    return command + ["--", "-" if params["content"] is not None else params["map"]]


def named(text, content):
    """vrn718's text with the map read from standard input ("-") called content."""
    if not content:
        return text
    return re.sub(r"(?<=\s)-(?=[\s;:,]|$)", "content", text)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            src=dict(type="path"),
            content=dict(type="str"),
            map=dict(type="path"),
            device=dict(type="str"),
            sim_memory=dict(type="path"),
            backup=dict(type="bool", default=True),
            verify=dict(type="bool", default=True),
            timeout=dict(type="int"),
        ),
        mutually_exclusive=[("src", "content", "map"), ("device", "sim_memory")],
        required_one_of=[("src", "content", "map")],
        supports_check_mode=True,
    )
    params = module.params
    reason = refusal(params)
    if reason:
        module.fail_json(msg=reason, changed=False)
    vrn718 = module.get_bin_path("vrn718", required=True)
    memory = simulated_memory(params)
    sim_memory = memory
    new_keypad = module.check_mode and memory is not None and not os.path.lexists(memory)
    if new_keypad:
        # vrn718 makes a missing memory file; check mode creates nothing the task does not own,
        # so it compares with a new keypad in the module's own temporary folder.
        sim_memory = os.path.join(module.tmpdir, "new-keypad.mem")
    command = apply_command(module, vrn718, sim_memory)
    stopper = Stopper()
    stopper.install()
    if params["timeout"]:
        timer = threading.Timer(params["timeout"], stopper.stop, [signal.SIGTERM])
        timer.daemon = True
        timer.start()
    rc, out, err = module.run_command(command, data=params["content"], binary_data=True,
                                      before_communicate_callback=stopper.started)
    try:
        result = json.loads(out)
    except ValueError:
        # Bad usage is reported on standard error only.
        module.fail_json(msg=err.strip() or "vrn718 exited with %d and said nothing" % rc,
                         rc=rc, cmd=command)

    name = "content" if params["content"] is not None else params["map"]
    msg = named(result["msg"], params["content"] is not None)
    if new_keypad:
        msg += " (the simulated keypad's memory %s does not exist yet: a new keypad)" % memory
    answer = dict(
        changed=result["changed"],
        msg=msg,
        verified=result["verified"],
        bytes_sent=result["bytes_sent"],
        seconds=result["seconds"],
        rc=rc,
    )
    if result["backup"]:
        answer["backup_file"] = result["backup"]
    if "diff" in result:
        keypad = params["device"] or "simulated keypad"
        answer["diff"] = dict(
            before=result["diff"]["before"],
            after=result["diff"]["after"],
            before_header="keypad (%s)" % keypad,
            after_header=name,
        )
    if stopper.signal:
        answer["msg"] = "stopped (%s): %s" % (signal.Signals(stopper.signal).name, answer["msg"])
    if rc != 0 or result["failed"] or stopper.signal:
        module.fail_json(**answer)
    module.exit_json(**answer)


if __name__ == "__main__":
    main()
