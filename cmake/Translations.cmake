# Catalogues of the command-line programs (GNU gettext): po/FOLDER/LANG.po,
# FOLDER the domain with an underscore for each hyphen as every folder is, is
# compiled, with its formats checked against the English texts, into
# build/locale/LANG/LC_MESSAGES/DOMAIN.mo, where the programs look first, and
# installed under share/locale.
find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)

function(add_catalogue domain)
    string(REPLACE "-" "_" folder ${domain})
    file(GLOB catalogues CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/po/${folder}/*.po)
    set(outputs "")
    foreach(po ${catalogues})
        get_filename_component(language ${po} NAME_WE)
        set(dir ${PROJECT_BINARY_DIR}/locale/${language}/LC_MESSAGES)
        add_custom_command(OUTPUT ${dir}/${domain}.mo
            COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
            COMMAND ${MSGFMT_EXECUTABLE} --check -o ${dir}/${domain}.mo ${po}
            DEPENDS ${po}
            COMMENT "Compiling the ${language} catalogue of ${domain}")
        list(APPEND outputs ${dir}/${domain}.mo)
        install(FILES ${dir}/${domain}.mo
            DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${language}/LC_MESSAGES)
    endforeach()
    add_custom_target(${domain}_catalogue DEPENDS ${outputs})
endfunction()
