#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The first process of the test VM: mounts what the cases need, loads serio_raw and userio,
# keeps atkbd off new ports, runs the cases or the bench named by vrn_mode= on the kernel
# command line, and powers off.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
mkdir -p /dev/pts
mount -t devpts -o ptmxmode=0666 devpts /dev/pts
export PATH=/bin HOME=/tmp TERM=linux LC_ALL=C.UTF-8
insmod /lib/modules/serio_raw.ko
insmod /lib/modules/userio.ko
# atkbd is built in and would take a new port first (and send it F2, ED 00, ...).
echo -n manual >/sys/bus/serio/drivers/atkbd/bind_mode

mode=$(sed -n 's/.*vrn_mode=\([a-z]*\).*/\1/p' /proc/cmdline)
echo "VMTEST START $mode (kernel $(uname -r), up $(cut -d' ' -f1 /proc/uptime) s)"
. /vm/lib.sh
. "/vm/$mode.sh"
echo "VMTEST END"
poweroff -f
