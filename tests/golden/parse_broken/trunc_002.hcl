# Generate the Role Definition configurations for the specified archetype.
# Logic implemented to determine whether Role Definitions
# need to be loaded to save on compute and memory resources
# when none defined in archetype definition.
locals {
  archetype_role_definitions_list      = local.a