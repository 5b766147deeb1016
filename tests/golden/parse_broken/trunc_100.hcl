# Generate the Policy Definition configurations for the specified archetype.
# Logic implemented to determine whether Policy Definitions
# need to be loaded to save on compute and memory resources
# when none defined in archetype definition.
locals {
  archetype_policy_definitions_list      = local.archetype_definition.policy_definitions
  archetype_policy_definitions_specified = try(length(local.archetype_policy_definitions_list) > 0, false)
}

# If Policy Definitions are specified in the archetype definition, generate a list of all Policy Definition files from the bu