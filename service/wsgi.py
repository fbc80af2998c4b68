"""The online service as a WSGI application, for gunicorn or any other WSGI server:

    LUMETTA_SERVICE_DATA=/etc/lumetta/service_data.json \\
    LUMETTA_SERVICE_SECRET_FILE=/etc/lumetta/token_secret \\
    LUMETTA_SERVICE_APPLICATIONS=/var/lib/lumetta/applications.jsonl \\
        gunicorn --pythonpath service --workers 4 --bind 0.0.0.0:8088 wsgi:application

LUMETTA_SERVICE_DATA and LUMETTA_SERVICE_SECRET_FILE are required; every worker and machine
serving the same browsers reads the same secret. LUMETTA_SERVICE_APPLICATIONS defaults to the
data file's name + ".applications.jsonl". gunicorn's --certfile and --keyfile serve HTTPS.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import lumetta_service  # noqa: E402


def _setting(name):
    value = os.environ.get(name, "")
    if not value:
        raise SystemExit("lumetta_service: %s is not set" % name)
    return value


def _application():
    data = _setting("LUMETTA_SERVICE_DATA")
    secret = lumetta_service.read_secret(_setting("LUMETTA_SERVICE_SECRET_FILE"))
    applications = os.environ.get("LUMETTA_SERVICE_APPLICATIONS") or data + ".applications.jsonl"
    try:
        service = lumetta_service.Service(data, applications, secret)
    except (OSError, ValueError) as error:
        raise SystemExit("lumetta_service: %s" % error)
    return lumetta_service.wsgi_application(service)


application = _application()
