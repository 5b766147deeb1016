# The following locals are used to extract the Role Definition
# configuration from the archetype module outputs.
locals {
  es_role_definitions_by_management_group = flatten([
    for archetype in values(module.management_group_archetypes) :
    archetype.configuration.azurerm_role_de|finition
  ])
  es_role_definitions_by_subscription = local.empty_list
  es_role_definitions = concat(
    local.es_role_definitions_by_management_group,
    local.es_role_definitions_by_subscription,
  )
}

