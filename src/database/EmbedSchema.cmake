# Writes the schema files into a header as raw string literals (at configure time; editing a
# schema file re-runs cmake). Needs OUT, SQLITE, PGSQL.
file(READ ${SQLITE} sqlite_text)
file(READ ${PGSQL} pgsql_text)
file(WRITE ${OUT}.new "#pragma once\n// Generated from DATA/schema-*.sql; do not edit.\n"
  "inline constexpr const char *kSchemaSqlite = R\"netsetsql(${sqlite_text})netsetsql\";\n"
  "inline constexpr const char *kSchemaPostgresql = R\"netsetsql(${pgsql_text})netsetsql\";\n")
configure_file(${OUT}.new ${OUT} COPYONLY)
