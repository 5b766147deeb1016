# Templates: interpolations, directives and heredocs as configuration files use them.
greeting = "Hello, ${project}! Running in ${region} (${env})."
banner   = <<EOT
Project: ${project}
Environment: ${upper(env)}
Zones: ${join(", ", zones)}
%{ for name, svc in services ~}
- ${name} on port ${svc.port}%{ if svc.public } (public)%{ endif }
%{ endfor ~}
EOT
hosts    = <<-EOT
  %{ for s in subnets ~}
  ${s.name} ${s.cidr} %{ if s.public }public%{ else }private%{ endif }
  %{ endfor ~}
EOT
summary  = "%{ if enable_monitoring }monitored%{ else }unmonitored%{ endif } ${instance_count} instances"
path     = "/${env}/${region}/${lower(project)}/state.tfstate"
