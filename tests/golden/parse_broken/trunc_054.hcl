# No resources deployed by this module so this file is here as an entry point only
# Please navigate the variables, locals and outputs to see how the data model is generated from the inputs

# Need to consider remediation steps for Landing Zones once deploy_management_resources has been run, for example:
# - remediate_