#!/usr/bin/python
# -*- coding: utf-8 -*-
#
# Ansible module for the VRN-718 keypad: runs "vrn718 apply" on the managed host.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: vrn718_keymap
short_description: Program a VRN-718 keypad with a key map unless it holds that map already
description:
  - Runs C(vrn718 apply) on the managed host. It reads the keypad out and compares it with I(map)
    as C(vrn718 verify) does; when the keypad holds the map already nothing is written and the task
    is C(ok). Otherwise the keypad's old map is saved as a backup, the map is written, read back
    and verified, and the task is C(changed).
  - In check mode the keypad is read and compared, never written.
  - In diff mode the keypad's map and I(map) are shown in the text form.
version_added: "1.0.0"
author: The vrn718 developers (!UNKNOWN)
requirements:
  - C(vrn718) on the managed host's PATH.
options:
  map:
    description:
      - The key map on the managed host, as a key map file or in the text form.
    type: path
    required: true
  device:
    description:
      - The serio_raw device of the keypad, for example C(/dev/serio_raw0).
      - Without I(device) the program's simulated keypad is used.
    type: str
  sim_memory:
    description:
      - The memory file of the simulated keypad. Without it the program's default is used.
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
      - Read the keypad back after writing and fail unless it holds I(map).
    type: bool
    default: true
  timeout:
    description:
      - Seconds after which the module stops C(vrn718) as if the task had been stopped, and
        reports how far it got (C(changed) when bytes of the map were sent).
      - The task keyword C(timeout) ends the task without waiting for the module's result; the
        module still stops C(vrn718), but the task is then reported as failed and not changed.
    type: int
attributes:
  check_mode:
    description: Can run in check mode and return the changed status it predicts without
      writing the keypad.
    support: full
  diff_mode:
    description: Returns the keypad's key map and I(map) in the text form, before and after.
    support: full
notes:
  - Do not press the keypad's keys while the task runs.
  - When the task is stopped (a task C(timeout), Ctrl+C, a dropped connection), the module stops
    C(vrn718) in turn, which ends at the next byte, sends the keypad its closing pair and reports
    how far it got; the task then fails, C(changed) when bytes of the map were sent.
"""

EXAMPLES = r"""
- name: Program the till's keypad
  vrn718_keymap:
    map: /etc/vrn718/shop.txt
    device: /dev/serio_raw0

- name: Try a map on the simulated keypad, without a backup
  vrn718_keymap:
    map: /tmp/shop.txt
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
  description: Whether the keypad was read and found to hold I(map).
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


def apply_command(module, vrn718):
    params = module.params
    command = [vrn718]
    if params["device"]:
        command += ["--device", params["device"]]
    if params["sim_memory"]:
        command += ["--sim-memory", params["sim_memory"]]
    command += ["apply", "--json", "--quiet"]
    if module.check_mode:
        command.append("--check")
    if module._diff:
        command.append("--diff")
    if not params["backup"]:
        command.append("--no-backup")
    if not params["verify"]:
        command.append("--no-verify")
    # After "--" a map named "-shop.txt" is not taken for an option.
    return command + ["--", params["map"]]


def main():
    module = AnsibleModule(
        argument_spec=dict(
            map=dict(type="path", required=True),
            device=dict(type="str"),
            sim_memory=dict(type="path"),
            backup=dict(type="bool", default=True),
            verify=dict(type="bool", default=True),
            timeout=dict(type="int"),
        ),
        mutually_exclusive=[("device", "sim_memory")],
        supports_check_mode=True,
    )
    vrn718 = module.get_bin_path("vrn718", required=True)
    command = apply_command(module, vrn718)
    stopper = Stopper()
    stopper.install()
    if module.params["timeout"]:
        timer = threading.Timer(module.params["timeout"], stopper.stop, [signal.SIGTERM])
        timer.daemon = True
        timer.start()
    rc, out, err = module.run_command(command, before_communicate_callback=stopper.started)
    try:
        result = json.loads(out)
    except ValueError:
        # Bad usage is reported on standard error only.
        module.fail_json(msg=err.strip() or "vrn718 exited with %d and said nothing" % rc,
                         rc=rc, cmd=command)

    answer = dict(
        changed=result["changed"],
        msg=result["msg"],
        verified=result["verified"],
        bytes_sent=result["bytes_sent"],
        seconds=result["seconds"],
        rc=rc,
    )
    if result["backup"]:
        answer["backup_file"] = result["backup"]
    if "diff" in result:
        keypad = module.params["device"] or "simulated keypad"
        answer["diff"] = dict(
            before=result["diff"]["before"],
            after=result["diff"]["after"],
            before_header="keypad (%s)" % keypad,
            after_header=module.params["map"],
        )
    if stopper.signal:
        name = signal.Signals(stopper.signal).name
        answer["msg"] = "stopped (%s): %s" % (name, answer["msg"])
    if rc != 0 or result["failed"] or stopper.signal:
        module.fail_json(**answer)
    module.exit_json(**answer)


if __name__ == "__main__":
    main()
