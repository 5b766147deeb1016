# A unit's inputs: nested objects built from variables and dependency outputs, maps of maps reshaped by 'for'.
inputs = {
  name        = "${lower(project)}-${env}"
  environment = env
  region      = region
  network = {
    vpc_id  = dependency.outputs.vpc_id
    subnets = dependency.outputs.subnet_ids
    cidr    = "10.0.0.0/16"
    dns     = { zone = "${env}.example.com", private = true }
  }
  tags = merge(tags, { Environment = env, Region = region })
  instances = { for name, inst in instances : name => {
    type   = inst.type
    count  = inst.count * (env == "production" ? 2 : 1)
    disk   = lookup(inst, "disk", 20)
    labels = merge(inst.labels, { role = name, env = env })
  } }
  database = {
    host     = dependency.outputs.db.host
    port     = dependency.outputs.db.port
    url      = "postgres://${dependency.outputs.db.host}:${dependency.outputs.db.port}/app"
    replicas = env == "production" ? 2 : 0
  }
}
pools_by_cluster = { for cname, c in clusters : cname => { for pname, p in c.pools : pname => p.size } }
node_pools       = flatten([for cname, c in clusters : [for pname, p in c.pools : { cluster = cname, pool = pname, size = p.size, machine = p.machine }]])
clusters_by_team = { for cname, c in clusters : c.team => cname... }
total_nodes      = length(flatten([for cname, c in clusters : [for pname, p in c.pools : range(p.size)]]))
big_pools        = [for cname, c in clusters : [for pname, p in c.pools : "${cname}/${pname}" if p.size >= 3]]
machine_types    = distinct(flatten([for c in values(clusters) : [for p in values(c.pools) : p.machine]]))
instance_labels  = { for name, inst in instances : name => join(",", [for k, v in inst.labels : "${k}=${v}"]) }
sorted_names     = sort(keys(instances))
