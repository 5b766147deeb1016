a = "ÿ"
bþ = 1
# ÿ in comment
c = â‚ Ã
øˆ€€€
