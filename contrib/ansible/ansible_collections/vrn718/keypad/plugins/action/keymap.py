# -*- coding: utf-8 -*-

# Copyright: (c) 2026, the vrn718 project
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)
# SPDX-License-Identifier: GPL-3.0-or-later

"""The keymap module's controller side: a map given as src is found on the controller, put
into the task's temporary folder on the managed host and handed to the module as its map, as
ansible.builtin.copy hands over its src. Check and diff mode then see the map the task would
write."""

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import os

from ansible.errors import AnsibleError, AnsibleActionFail
from ansible.module_utils.common.text.converters import to_native
from ansible.plugins.action import ActionBase

MODULE = "vrn718.keypad.keymap"


class ActionModule(ActionBase):

    TRANSFERS_FILES = True

    def run(self, tmp=None, task_vars=None):
        result = super(ActionModule, self).run(tmp, task_vars)
        del tmp  # the temporary folder is the connection's
        args = self._task.args.copy()
        src = args.pop("src", None)
        try:
            if src is not None:
                args["map"] = self._hand_over(src)
            result.update(self._execute_module(module_name=MODULE, module_args=args,
                                               task_vars=task_vars))
        finally:
            self._remove_tmp_path(self._connection._shell.tmpdir)
        if src is not None:
            told_by_name(result, args["map"], src)
        return result

    def _hand_over(self, src):
        """The path on the managed host of a copy of the controller's map src."""
        if "map" in self._task.args or "content" in self._task.args:
            raise AnsibleActionFail("parameters are mutually exclusive: src|content|map")
        try:
            local = self._find_needle("files", src)
        except AnsibleError as error:
            raise AnsibleActionFail(to_native(error))
        if os.path.isdir(local):
            raise AnsibleActionFail("src %s is a folder, not a key map" % local)
        shell = self._connection._shell
        # The map keeps its name: vrn718 tells it by its contents, a user by its name.
        remote = shell.join_path(shell.tmpdir, os.path.basename(local))
        self._transfer_file(local, remote)
        self._fixup_perms2((shell.tmpdir, remote))
        return remote


def told_by_name(result, copy, src):
    """The module's result with the map's copy on the managed host called by its name, src."""
    if "msg" in result:
        result["msg"] = result["msg"].replace(copy, src)
    if "diff" in result:
        result["diff"]["after_header"] = src
