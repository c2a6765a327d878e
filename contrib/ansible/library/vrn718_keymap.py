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
author: the vrn718 developers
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
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
notes:
  - Do not press the keypad's keys while the task runs.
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
  sample: /root/.local/state/vrn718/backups/serio_raw0-20250314T101502Z.txt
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
    usage, 3 the keypad or link failed, 4 a file could not be read, parsed or written).
  returned: always
  type: int
"""

import json

from ansible.module_utils.basic import AnsibleModule


def apply_command(module, vrn718):
    params = module.params
    command = [vrn718]
    if params["device"]:
        command += ["--device", params["device"]]
    if params["sim_memory"]:
        command += ["--sim-memory", params["sim_memory"]]
    command += ["apply", params["map"], "--json", "--quiet"]
    if module.check_mode:
        command.append("--check")
    if module._diff:
        command.append("--diff")
    if not params["backup"]:
        command.append("--no-backup")
    if not params["verify"]:
        command.append("--no-verify")
    return command


def main():
    module = AnsibleModule(
        argument_spec=dict(
            map=dict(type="path", required=True),
            device=dict(type="str"),
            sim_memory=dict(type="path"),
            backup=dict(type="bool", default=True),
            verify=dict(type="bool", default=True),
        ),
        mutually_exclusive=[("device", "sim_memory")],
        supports_check_mode=True,
    )
    vrn718 = module.get_bin_path("vrn718", required=True)
    command = apply_command(module, vrn718)
    rc, out, err = module.run_command(command)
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
    if rc != 0 or result["failed"]:
        module.fail_json(**answer)
    module.exit_json(**answer)


if __name__ == "__main__":
    main()
