#!/usr/bin/env bash
# dravik-quorin-inspect t, param and lang: texts of the two tables, their key
# lists and the language codes.
tool="$1"
here="$(dirname "$0")"
. "$here/../lumbra2-inspect/testlib.sh"

check t-all 0 'RU "Приборы"
KZ "Аспаптар"
EN "Devices"' -- "$tool" t page.devices
check t-lang 0 'EN "last {h}h"' -- "$tool" t --lang en dashboard.traffic.period_h
check t-no-kazakh 0 'RU "Квартира"
KZ "meta.apartment"
EN "Apartment"' -- "$tool" t meta.apartment
check t-unknown 0 'KZ "page.admin"' -- "$tool" t --lang kz page.admin
check t-capitals 0 'RU "PAGE.DEVICES"' -- "$tool" t --lang ru PAGE.DEVICES
check t-blank 0 'RU "page.devices "' -- "$tool" t --lang ru "page.devices "
check t-area 0 'EN "page"' -- "$tool" t --lang en page
check t-empty 0 'RU ""
KZ ""
EN ""' -- "$tool" t ""
check t-dash 0 'EN "-x"' -- "$tool" t --lang en -- -x
check t-quoted 0 'RU "Поиск по имени, адресу, потребителю…"' -- "$tool" t --lang ru search.placeholder

check keys-count 0 550 -- bash -c "\"$tool\" t --keys | wc -l"
check keys-sorted 0 "" -- bash -c "\"$tool\" t --keys | LC_ALL=C sort -c 2>&1"
check keys-first 0 "archive.daily" -- bash -c "\"$tool\" t --keys | head -n 1"
check keys-missing-kz-count 0 40 -- bash -c "\"$tool\" t --keys --missing kz | wc -l"
check keys-missing-kz-meta 0 40 -- bash -c "\"$tool\" t --keys --missing kz | grep -c '^meta\.'"
check keys-missing-ru 0 "" -- "$tool" t --keys --missing ru
check keys-missing-en 0 "" -- "$tool" t --keys --missing en
check bad-lang 1 "" -- "$tool" t --lang de page.devices
check keys-with-key 2 "" -- "$tool" t --keys page.devices
check no-key 2 "" -- "$tool" t

check param-all 0 'RU "Масса М1 ТА1"
KZ "mass_1_ta1"
EN "Mass M1 TA1"' -- "$tool" param mass_1_ta1
check param-total 0 'EN "Vol. V1 TA1 (total)"' -- "$tool" param --lang en volume_1_ta1_total
check param-unknown 0 'RU "volume_1_ta1"' -- "$tool" param --lang ru volume_1_ta1
check param-capitals 0 'EN "MASS"' -- "$tool" param --lang en MASS
check param-firmware 0 'RU "Прошивка"
KZ "Firmware"
EN "Firmware"' -- "$tool" param firmware_version
check names-count 0 103 -- bash -c "\"$tool\" param --names | wc -l"
check names-missing-kz 0 65 -- bash -c "\"$tool\" param --names --missing kz | wc -l"
check names-missing-en 0 22 -- bash -c "\"$tool\" param --names --missing en | wc -l"
check names-sorted 0 "" -- bash -c "\"$tool\" param --names | LC_ALL=C sort -c 2>&1"

check read-KZ 0 Kz -- "$tool" lang read KZ
check read-kz 0 Kz -- "$tool" lang read kz
check read-Kz 0 Ru -- "$tool" lang read Kz
check read-EN 0 En -- "$tool" lang read EN
check read-eN 0 Ru -- "$tool" lang read eN
check read-empty 0 Ru -- "$tool" lang read ""
check code 0 kz -- "$tool" lang code Kz
check label 0 KZ -- "$tool" lang label Kz
check next-ru 0 Kz -- "$tool" lang next Ru
check next-kz 0 En -- "$tool" lang next Kz
check next-en 0 Ru -- "$tool" lang next En
check bad-variant 1 "" -- "$tool" lang code kz
check bad-op 2 "" -- "$tool" lang write Ru
finish
