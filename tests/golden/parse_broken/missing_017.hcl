# Copyright IBM Corp. 2020, 2023
# SPDX-License-Identifier: MPL-2.0

# Create a public IP address for the load balancer
# The domain label is based on the resource group name
resource azurerm_public_ip" "boundary" {
  name                = local.pip_name
  resource_group_name = azurerm_resource_group.boundary.name
  location            = azurerm_resource_group.boundary.location
  allocation_method   = "Static"
  domain_name_label   = lower(azurerm_resource_group.boundary.name)
  sku                 = "Standard"
}

# Create a load balancer for the workers and controllers to use
