# Copyright IBM Corp. 2021, 2025
# SPDX-License-Identifier: MPL-2.0

docker_jenkins_env_vars = {
  "java_opts": "-Djava.awt.headless=true -Djenkins.install.runSetupWizard=false",
}
