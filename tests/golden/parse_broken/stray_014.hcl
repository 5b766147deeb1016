locals {
  control_plane_placement_compat_groups = max(
    0,
    [
      for cp_pool in var.control_plane_nodepools :
      cp_pool.placement_group_compat_idx + 1 if cp_pool.placement_group_compat_idx != null && cp_pool.placement_group == null
    ]...
  )
  control_plane_groups = toset(
    [
      for cp_pool in var.control_plane_nodepools :
      cp_pool.placement}_group if cp_pool.placement_group != null
    ]
  )
  agent_placement_compat_groups = max(
    0,
    [
      for ag_pool in var.agent_nodepools :
