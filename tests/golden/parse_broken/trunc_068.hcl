provider "azurerm" {
}

resource "azurerm_resource_group" "tf_rg" {
    name     = "${var.resource_group_name}"
    location = "eastus"

    tags {
        environment = "${var.resource_group_name}"
    }
}

resource "azurerm_virtual_network" "tf_network" {
    name                = "network-${random_id.tf_random_id.hex}"
    address_space       = ["10.0.0.0/16"]
    location            = "eastus"
    resource_group_name = "${azurerm_resource_group.tf_rg.name}"

    tags {
        env