#!/bin/sh
# The schema compiler beside gSOAP's wsdl2h + soapcpp2 (Debian package gsoap)
# on two generated schemas: a chain of 5,000 complex types, each extending
# the next and adding one element, and one type of 50,000 elements. Prints
# wall time and peak resident memory of each tool (GNU time), once per run;
# the compiler is the Release build of the "bench" preset with its defaults.
# Usage: bench/schemacompiler.sh (SCHEMA_BENCH_LIMIT_SECONDS bounds each
# tool's run on each input, 900 unless set)
set -e
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench -j8 --target schemacompiler >/dev/null
compiler=$PWD/build/bench/xsd/codegen/schemacompiler
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PYTHON'
import sys
work = sys.argv[1]
head = ("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:b='urn:bench' "
        "targetNamespace='urn:bench' elementFormDefault='qualified'>\n")
with open(work + "/chain.xsd", "w") as out:
    out.write(head)
    n = 5000
    for i in range(n - 1):
        out.write("<xs:complexType name='T%d'><xs:complexContent><xs:extension base='b:T%d'><xs:sequence>"
                  "<xs:element name='f%d' type='xs:int'/></xs:sequence></xs:extension></xs:complexContent>"
                  "</xs:complexType>\n" % (i, i + 1, i))
    out.write("<xs:complexType name='T%d'><xs:sequence><xs:element name='f%d' type='xs:int'/>"
              "</xs:sequence></xs:complexType>\n<xs:element name='root' type='b:T0'/>\n</xs:schema>\n" % (n - 1, n - 1))
with open(work + "/wide.xsd", "w") as out:
    out.write(head + "<xs:complexType name='Wide'><xs:sequence>\n")
    for i in range(50000):
        out.write("<xs:element name='e%d' type='xs:string' minOccurs='0'/>\n" % i)
    out.write("</xs:sequence></xs:complexType>\n<xs:element name='root' type='b:Wide'/>\n</xs:schema>\n")
PYTHON
cat > "$work/bench.properties" <<'PROPERTIES'
SchemaCompiler.schema[0][@targetNamespace] = urn:bench
SchemaCompiler.schema[0].namespace = Bench
SchemaCompiler.default.include = ${SCHEMAC_OUT}
SchemaCompiler.default.src = ${SCHEMAC_OUT}
SchemaCompiler.default.includeRoot = ${SCHEMAC_OUT}
PROPERTIES

# Each tool gets this many seconds per input (soapcpp2 takes far longer on
# the chain), so that the other rows still come.
limit=${SCHEMA_BENCH_LIMIT_SECONDS:-900}

# measure <label> <command...>: one row of seconds and peak megabytes.
measure() {
    label=$1
    shift
    status=0
    /usr/bin/time -f "%e %M" -o "$work/time" timeout "$limit" "$@" >"$work/log" 2>&1 || status=$?
    if [ "$status" -eq 124 ]; then
        printf "%-10s %-22s %9s\n" "$input" "$label" "unfinished after $limit s"
        return 0
    fi
    if [ "$status" -ne 0 ]; then
        echo "$label failed:" >&2
        tail -5 "$work/log" >&2
        return 0
    fi
    read -r seconds kilobytes <"$work/time"
    printf "%-10s %-22s %9s %9d\n" "$input" "$label" "$seconds" $((kilobytes / 1024))
}

printf "%-10s %-22s %9s %9s\n" input tool seconds "peak MB"
for input in chain wide; do
    rm -rf "$work/ours" "$work/peer" && mkdir -p "$work/ours" "$work/peer"
    SCHEMAC_OUT="$work/ours" measure schemacompiler "$compiler" -c "$work/bench.properties" "$work/$input.xsd"
    if command -v wsdl2h >/dev/null && command -v soapcpp2 >/dev/null; then
        measure wsdl2h wsdl2h -o "$work/peer/$input.h" "$work/$input.xsd"
        measure soapcpp2 soapcpp2 -x -L -I/usr/share/gsoap/import -d "$work/peer" "$work/peer/$input.h"
    fi
done
