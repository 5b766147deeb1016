#!/usr/bin/env bash
# Regenerates tests/golden/writeattr: for every NAME.json (one {"value":...,"type":...}
# entry, type always given) the oracle's `writeattr v` output in NAME.golden.
# The entries themselves are listed below; edit them here and rerun.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
oracle=${HCL_ORACLE:-$HOME/.cache/hcl-oracle/hcl-oracle}
dir=$root/tests/golden/writeattr
rm -f "$dir"/*.json "$dir"/*.golden

entry() { printf '%s\n' "$2" > "$dir/$1.json"; }
entry string_plain '{"value":"us-east-1","type":"string"}'
entry string_empty '{"value":"","type":"string"}'
entry string_quotes_backslashes '{"value":"say \"hi\" \\ back\\\\slash","type":"string"}'
entry string_newlines_tabs '{"value":"line1\nline2\r\n\tend\n","type":"string"}'
entry string_template_sequences '{"value":"${var} %{if} $${x} %%{y} $ % ${ %{ $","type":"string"}'
entry string_unicode '{"value":"é ü 日本 😀 e\u0301 \u00a0nbsp \u2028ls \u200bzw \u0007bel \u007fdel \ufeffbom","type":"string"}'
entry string_astral_unprintable '{"value":"\udb40\udc01 tag","type":"string"}'
entry number_integer '{"value":42,"type":"number"}'
entry number_negative_fraction '{"value":-12.375,"type":"number"}'
entry number_big '{"value":1.5e300,"type":"number"}'
entry number_tiny '{"value":1e-20,"type":"number"}'
entry number_tenth '{"value":0.1,"type":"number"}'
entry number_negative_zero '{"value":-0,"type":"number"}'
entry number_zeros_in_collections '{"value":{"l":[-0,0,-0.0],"o":{"z":-0}},"type":["object",{"l":["list","number"],"o":["object",{"z":"number"}]}]}'
entry bool_true '{"value":true,"type":"bool"}'
entry null_string '{"value":null,"type":"string"}'
entry null_object '{"value":null,"type":["object",{"a":"string"}]}'
entry list_empty '{"value":[],"type":["list","string"]}'
entry list_strings '{"value":["a","b\"c"],"type":["list","string"]}'
entry list_long '{"value":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,40],"type":["list","number"]}'
entry set_numbers '{"value":[3,1,2],"type":["set","number"]}'
entry tuple_mixed '{"value":["a",1,true,null,[],{}],"type":["tuple",["string","number","bool","string",["tuple",[]],["object",{}]]]}'
entry map_empty '{"value":{},"type":["map","string"]}'
entry map_keys_need_quotes '{"value":{"a b":"1","1x":"2","":"3","ok-key":"4","for":"5","é":"6"},"type":["map","string"]}'
entry object_nested '{"value":{"name":"x","ports":[80,443],"tags":{"env":"prod","team":{"lead":"a","size":3}},"empty":{},"none":null},"type":["object",{"name":"string","ports":["list","number"],"tags":["object",{"env":"string","team":["object",{"lead":"string","size":"number"}]}],"empty":["object",{}],"none":"string"}]}'
entry list_of_objects '{"value":[{"a":1},{"b":[{"c":"d"}]}],"type":["tuple",[["object",{"a":"number"}],["object",{"b":["tuple",[["object",{"c":"string"}]]]}]]]}'
entry map_of_lists '{"value":{"k":["x","y"],"long_key_name":[]},"type":["map",["list","string"]]}'

for f in "$dir"/*.json; do
  "$oracle" writeattr v "$f" > "${f%.json}.golden"
done
