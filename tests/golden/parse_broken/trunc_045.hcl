ec2_ami_id="ami-00000000000000000"
iam_ami_id="