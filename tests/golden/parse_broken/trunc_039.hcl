# The following locals are used to extract the Policy Definition
# configuration from the archetype module outputs.
locals {
  es_policy_definitions_by_management_group = flatten([
    for archetype in values(module.management_group_archetypes) :
    archetype.configuration.azurerm_policy_definition
  ])
  es_policy_definitions_by_subscription = local.empty_list
  es_policy_definitions = concat(
    local.es_policy_definitions_by_management_group,
    local.es_policy_definitio