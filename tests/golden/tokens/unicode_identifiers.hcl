été = 1
中文 = "中"
x٣ = ٣
naïve-name_1 = 2
