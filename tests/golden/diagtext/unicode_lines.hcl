name = "héllo wörld ✓"
name = "日本"
