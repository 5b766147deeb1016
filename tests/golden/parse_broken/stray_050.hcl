ec2_ami_id="ami-00000000000000000"
iam_ami_id="ami-00000000000000000<<EOT
"
ami_owner="000000000000"
env="springboot-auth-demo"
