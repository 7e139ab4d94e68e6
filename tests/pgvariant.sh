#!/usr/bin/env bash
# Runs one test executable against the PostgreSQL test servers named in
# ZOLV_TEST_PG and ZOLV_TEST_PG_RESERVE. Without them the test is skipped
# (exit 77), except in CI, where it fails.
if [ -z "${ZOLV_TEST_PG:-}" ] || [ -z "${ZOLV_TEST_PG_RESERVE:-}" ]; then
  if [ "${CI:-}" = true ]; then
    echo "FAIL: no PostgreSQL test servers (ZOLV_TEST_PG, ZOLV_TEST_PG_RESERVE); tools/run-tests.sh starts them" >&2
    exit 1
  fi
  echo "SKIP: no PostgreSQL test servers (ZOLV_TEST_PG, ZOLV_TEST_PG_RESERVE); tools/run-tests.sh starts them" >&2
  exit 77
fi
exec "$@"
