iam_role = ["not", "a", "string"]
