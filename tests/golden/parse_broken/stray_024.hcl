variable "create" {
  description = "Whether to create this resource or not?"
  type        = bool
  default     = true
}

variable "kms_key_arn" {
  description = "The KMS encryption key ARN in the destination AWS Region"
  type        = string
  default     = null
}

variable "pre_signed_url" {
  description = "A URL that contains a Signature Version 4 signed request for the StartDBInstanceAutomatedBack{upsReplication action to be called in the AWS Region of the source DB instance"
  type        = string
  default     = null
}

variable "region" {
