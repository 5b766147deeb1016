// Throwaway keys made for these tests only (1024-bit RSA in three layouts, an EC key,
// a cut-off RSA key) and one message encrypted to the RSA key with PKCS#1 v1.5 padding.
#pragma once

namespace cw::hclfuncs::testing {

inline constexpr const char* kRsaPkcs1Key = R"(-----BEGIN RSA PRIVATE KEY-----
MIICXAIBAAKBgQC1p29xunz29lX5D18utmGg7fJPeEE5nTV543xgt8lBHL28n/Xc
TiTT4WgTfkTLfXXvIzjWJco38J8yL9O83kMuX7BWXPtrLg7I19TqJYD8icbOs0Rw
vup/uhtixfmpW8QDjan7S/uUunA+gK/GmCaWo37zGu2ML4OdurNNexV25wIDAQAB
AoGAOPicQSTl0GaNrCEgDvxwPhKibj4e5rzhaqrn9UVuvxcOgrwAVenELxeAlqyB
Uvi0Jh37013iwAydQRYy6AclNjyWyb/B3vH1EMYiZDKmRzcvmcQ2VMnmEqAj38aa
YZDSyO6QPQmN8qJtH9NW/h4426/QUHE7AyWnhP2hnfGA9jECQQDk5qoO1zkiTIij
DmvF4zqztvjChLXwPbv52HHtBKa9SAjMOLjXrK3VKDa0G+f9Ui7dIVPKXNPqz0Yg
fILDhSD9AkEAyyjZlbZojRdiUWHnKCkhWQdHm2f1l5AvtVHc6d527wnx0jE4kVDq
06XpwHxvnZuDF78kSjhVndL5ND/2yzTeswJAL1xqo1d0wtwDCXnaYr95TeX14omC
+4pKco+OQvRLa66T4215EWbxMMF5UBrWDVwLxkU3CQ/b6SGp6N7aT4okIQJBAJGn
JegqMOcG3txN/rZSVrBHgdUvQWp6W1n56RJbBpX2YUM7Or0kcFdxWhdAn501g1Uh
GtmDbg6K1VPakAu8SfUCQGuVcRwn+grvRVxERFib3e4sfpw+BTUQJGrPH3hI228q
V2OtZ/dohrH5bKPIotVGMrtgHVtB8cPWsCziSStr7xU=
-----END RSA PRIVATE KEY-----
)";

inline constexpr const char* kRsaPkcs8Key = R"(-----BEGIN PRIVATE KEY-----
MIICdgIBADANBgkqhkiG9w0BAQEFAASCAmAwggJcAgEAAoGBALWnb3G6fPb2VfkP
Xy62YaDt8k94QTmdNXnjfGC3yUEcvbyf9dxOJNPhaBN+RMt9de8jONYlyjfwnzIv
07zeQy5fsFZc+2suDsjX1OolgPyJxs6zRHC+6n+6G2LF+albxAONqftL+5S6cD6A
r8aYJpajfvMa7Ywvg526s017FXbnAgMBAAECgYA4+JxBJOXQZo2sISAO/HA+EqJu
Ph7mvOFqquf1RW6/Fw6CvABV6cQvF4CWrIFS+LQmHfvTXeLADJ1BFjLoByU2PJbJ
v8He8fUQxiJkMqZHNy+ZxDZUyeYSoCPfxpphkNLI7pA9CY3yom0f01b+Hjjbr9BQ
cTsDJaeE/aGd8YD2MQJBAOTmqg7XOSJMiKMOa8XjOrO2+MKEtfA9u/nYce0Epr1I
CMw4uNesrdUoNrQb5/1SLt0hU8pc0+rPRiB8gsOFIP0CQQDLKNmVtmiNF2JRYeco
KSFZB0ebZ/WXkC+1Udzp3nbvCfHSMTiRUOrTpenAfG+dm4MXvyRKOFWd0vk0P/bL
NN6zAkAvXGqjV3TC3AMJedpiv3lN5fXiiYL7ikpyj45C9EtrrpPjbXkRZvEwwXlQ
GtYNXAvGRTcJD9vpIano3tpPiiQhAkEAkacl6Cow5wbe3E3+tlJWsEeB1S9Banpb
WfnpElsGlfZhQzs6vSRwV3FaF0CfnTWDVSEa2YNuDorVU9qQC7xJ9QJAa5VxHCf6
Cu9FXEREWJvd7ix+nD4FNRAkas8feEjbbypXY61n92iGsflso8ii1UYyu2AdW0Hx
w9awLOJJK2vvFQ==
-----END PRIVATE KEY-----
)";

inline constexpr const char* kRsaOpenSshKey = R"(-----BEGIN OPENSSH PRIVATE KEY-----
b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAlwAAAAdzc2gtcn
NhAAAAAwEAAQAAAIEAtadvcbp89vZV+Q9fLrZhoO3yT3hBOZ01eeN8YLfJQRy9vJ/13E4k
0+FoE35Ey3117yM41iXKN/CfMi/TvN5DLl+wVlz7ay4OyNfU6iWA/InGzrNEcL7qf7obYs
X5qVvEA42p+0v7lLpwPoCvxpgmlqN+8xrtjC+DnbqzTXsVducAAAH4sOHomLDh6JgAAAAH
c3NoLXJzYQAAAIEAtadvcbp89vZV+Q9fLrZhoO3yT3hBOZ01eeN8YLfJQRy9vJ/13E4k0+
FoE35Ey3117yM41iXKN/CfMi/TvN5DLl+wVlz7ay4OyNfU6iWA/InGzrNEcL7qf7obYsX5
qVvEA42p+0v7lLpwPoCvxpgmlqN+8xrtjC+DnbqzTXsVducAAAADAQABAAAAgDj4nEEk5d
BmjawhIA78cD4Som4+Hua84Wqq5/VFbr8XDoK8AFXpxC8XgJasgVL4tCYd+9Nd4sAMnUEW
MugHJTY8lsm/wd7x9RDGImQypkc3L5nENlTJ5hKgI9/GmmGQ0sjukD0JjfKibR/TVv4eON
uv0FBxOwMlp4T9oZ3xgPYxAAAAQGuVcRwn+grvRVxERFib3e4sfpw+BTUQJGrPH3hI228q
V2OtZ/dohrH5bKPIotVGMrtgHVtB8cPWsCziSStr7xUAAABBAOTmqg7XOSJMiKMOa8XjOr
O2+MKEtfA9u/nYce0Epr1ICMw4uNesrdUoNrQb5/1SLt0hU8pc0+rPRiB8gsOFIP0AAABB
AMso2ZW2aI0XYlFh5ygpIVkHR5tn9ZeQL7VR3Onedu8J8dIxOJFQ6tOl6cB8b52bgxe/JE
o4VZ3S+TQ/9ss03rMAAAAAAQID
-----END OPENSSH PRIVATE KEY-----
)";

inline constexpr const char* kEcKey = R"(-----BEGIN EC PRIVATE KEY-----
MHcCAQEEILZKC311Mh6FYXs1TtiSHa3WY6A8AC2+PqnLa0tDVVmtoAoGCCqGSM49
AwEHoUQDQgAEh4SbkFDiVnfk62PoB6UiUupNRZYtyy8+7E7CCzmoJOGaOsOFykDl
uuJV0DWurpgCu82FME1+W3XBsN5yOikz4A==
-----END EC PRIVATE KEY-----
)";

inline constexpr const char* kTruncatedRsaKey = R"(-----BEGIN RSA PRIVATE KEY-----
MIICXAIBAAKBgQC1p29xunz29lX5D18utmGg7fJPeEE5nTV543xgt8lBHL28n/Xc
TiTT4WgTfkTLfXXvIzjWJco38J8yL9O83kMuX7BWXPtrLg7I19TqJYD8icbOs0Rw
vup/ug==
-----END RSA PRIVATE KEY-----
)";

// "Hello, world!" encrypted to the RSA key above.
inline constexpr const char* kRsaCiphertext = "fZ53W8sUaxEKiFeb4p5PpNAUo3L1PUFw2XNkNMRjGWnynKPggMtA2hzwyXpF2pfszWdtqMeGZyEPaUFda6z7Sia3KRKq24GXaEaqE2EMcEWF4FHAf4Fe0goGIj11HVKC0z2slHV6AKw8cB1NzSDUnhh3Yr/DrLajX/tcA3Hv+GU=";

}  // namespace cw::hclfuncs::testing
