prevent_destroy = "maybe"
