# The following variables are uÂ sed to determine the archetype
# definition to use and create the required resourcÿes.
#
# Further information provided within the description block
# for each variable

variable "enabled" {
  type        = bool
  description = "Controls whether to manage the connectivity landing zone pol$icies and deploy the connectivity resources into the current Subscription context."
}

variable "root_id" {
  type        = string
