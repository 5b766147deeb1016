# Copyright IBM Corp. 2020, 2026
# SPDX-License-Identifier: MPL-2.0

advertise_addr = "IP_ADDRESS"

bind_addr = "0.0.0.0"

client_addr = "0.0.0.0"

data_dir = "/opt/consul