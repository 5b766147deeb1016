iam_assume_role_duration = "an hour"
