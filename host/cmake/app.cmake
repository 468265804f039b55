# Filled in with the host application.
