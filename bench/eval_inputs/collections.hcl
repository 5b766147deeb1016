# Collection shaping: for expressions over lists and objects, filters, grouping, splats.
public_subnets    = [for s in subnets : s.name if s.public]
private_cidrs     = [for s in subnets : s.cidr if !s.public]
subnets_by_name   = { for s in subnets : s.name => s.cidr }
subnets_by_zone   = { for s in subnets : s.zone => s.name... }
subnet_names      = subnets[*].name
zone_of_subnet    = { for s in subnets : s.name => upper(s.zone) }
public_services   = [for name, svc in services : name if svc.public]
service_ports     = { for name, svc in services : name => svc.port if svc.port > 0 }
total_replicas    = length([for name, svc in services : svc.replicas])
service_urls      = { for name, svc in services : name => [for p in svc.paths : "https://${name}.example.com${p}"] }
service_labels    = [for name, svc in services : "${name}:${svc.port}:${svc.replicas > 1 ? "ha" : "single"}"]
tag_list          = [for k, v in tags : "${k}=${v}"]
upper_tags        = { for k, v in tags : upper(k) => lower(v) }
zone_index        = { for i, z in zones : z => i }
flat_paths        = concat([for name, svc in services : svc.paths]...)
nested            = [for s in subnets : { name = s.name, zone = s.zone, tags = { Name = s.name, Zone = s.zone } }]
