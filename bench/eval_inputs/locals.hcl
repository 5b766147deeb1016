# Locals of a unit configuration: names, tags, lookups and conditionals.
name_prefix       = "${lower(project)}-${env}"
short_env         = env == "production" ? "prd" : (env == "staging" ? "stg" : "dev")
is_prod           = env == "production"
full_name         = join("-", [lower(project), env, region])
upper_region      = upper(region)
region_parts      = split("-", region)
zone_names        = [for z in zones : "${region}${z}"]
zone_count        = length(zones)
replicas          = env == "production" ? max(instance_count, 2) : 1
common_tags       = { Environment = env, Project = project, Team = tags.team }
monitoring        = enable_monitoring && env != "dev"
db_url            = "postgres://${dependency.outputs.db.host}:${dependency.outputs.db.port}/app"
vpc_id            = dependency.outputs.vpc_id
first_subnet      = element(dependency.outputs.subnet_ids, 0)
subnet_count      = length(dependency.outputs.subnet_ids)
owner             = lookup(tags, "owner", "nobody")
cost_center       = lookup(tags, "cost_center", "none")
team              = try(tags.team, "unknown")
missing_team      = try(tags.missing, "fallback")
has_owner         = can(tags.owner)
tag_keys          = keys(tags)
instance_label    = "${project} (${env}) x${instance_count}"
min_replicas      = min(instance_count, 5, 10)
abs_delta         = abs(instance_count - 10)
count_text        = tostring(instance_count)
count_number      = tonumber("42")
flag              = tobool("true")
default_region    = coalesce("", region)
all_zones         = concat(zones, ["d", "e"])
