job "spring" {
    region = "us"
    datacenters = ["us-east-1"]
    type = "service"
    group "spring" {
        constraint {
            operator = "distinct_hosts"
            value = "true"
        }
        count = 3
        task "spring" {
            driver = "docker"
   =>         config {
                image = "lanceplarsen/spring-vault-demo"
                volumes = ["local/bootstrap.yaml:/bootstrap.yaml","local/application.properties:/application.properties"]
		            network_mode = "host"
                port_map {
                    app = 8080
                }
