# cmake -DPYTHON=<python> -DVENV=<folder> -DPACKAGE=<python/> -DTREE=<build tree> -P install_venv.cmake
# A fresh virtual environment (seeing Debian's numpy and pandas) with the
# package installed as a user installs it, offline, from this build tree.
file(REMOVE_RECURSE ${VENV})
execute_process(COMMAND ${PYTHON} -m venv --system-site-packages ${VENV} COMMAND_ERROR_IS_FATAL ANY)
set(ENV{INDICATORS_SUITE_BUILD_TREE} ${TREE})
execute_process(COMMAND ${VENV}/bin/python -m pip install --quiet --no-build-isolation --no-index ${PACKAGE}
                COMMAND_ERROR_IS_FATAL ANY)
