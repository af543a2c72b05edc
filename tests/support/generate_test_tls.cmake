# Generates the test certificates into OUT_DIR with OPENSSL:
#   test_ca.pem/.key         the test CA
#   server.pem/.key          localhost, 127.0.0.1, ::1; signed by the test CA
#   untrusted_ca.pem/.key    an unrelated self-signed CA
#   untrusted_server.pem/.key the same names, signed by the unrelated CA
# Run with: cmake -DOPENSSL=<exe> -DOUT_DIR=<dir> -P generate_test_tls.cmake
cmake_minimum_required(VERSION 3.25)

function(run_openssl)
  execute_process(COMMAND ${OPENSSL} ${ARGN}
                  WORKING_DIRECTORY ${OUT_DIR}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "openssl ${ARGN} failed: ${err}")
  endif()
endfunction()

function(make_ca name subject)
  run_openssl(req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes
              -keyout ${name}.key -out ${name}.pem -days 3650 -subj "${subject}"
              -addext "basicConstraints=critical,CA:TRUE"
              -addext "keyUsage=critical,keyCertSign,cRLSign")
endfunction()

function(make_server name ca)
  run_openssl(req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes
              -keyout ${name}.key -out ${name}.csr -subj "/CN=localhost")
  run_openssl(x509 -req -in ${name}.csr -CA ${ca}.pem -CAkey ${ca}.key -CAcreateserial
              -CAserial ${ca}.srl -out ${name}.pem -days 825 -extfile server_ext.cnf)
  file(REMOVE ${OUT_DIR}/${name}.csr)
endfunction()

file(MAKE_DIRECTORY ${OUT_DIR})
file(WRITE ${OUT_DIR}/server_ext.cnf
  "basicConstraints=critical,CA:FALSE\n"
  "keyUsage=critical,digitalSignature,keyEncipherment\n"
  "extendedKeyUsage=serverAuth\n"
  "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1\n")

make_ca(test_ca "/O=Pelora Tests/CN=Pelora Test CA")
make_server(server test_ca)
make_ca(untrusted_ca "/O=Nobody/CN=Untrusted Test CA")
make_server(untrusted_server untrusted_ca)
