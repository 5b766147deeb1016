variable "name" {
  description = "Host name"
  type        = string
}
variable "microos_snapshot_id" {
  description = "MicroOS snapshot ID to be used. Per default empty, an initial snapshot will be created"
  type        