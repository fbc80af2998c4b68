// The script interfaces of Internet Explorer 9 that old pages use, on top of the engine's own.
// Runs in each frame of a listed host before the page's scripts. `bridge` is the browser's
// native half: it does what a script cannot (dialogs, the clipboard, the status bar).
(function (bridge) {
    'use strict';
    var win = window, doc = document;
    if (!bridge)
        return;

    function value(target, name, v) {
        Object.defineProperty(target, name, { value: v, writable: true, configurable: true });
    }
    function accessor(target, name, get, set) {
        Object.defineProperty(target, name, { get: get, set: set, configurable: true });
    }
    function parsed(json) {
        try {
            return json ? JSON.parse(json) : undefined;
        } catch (e) {
            return undefined;
        }
    }
    function serialised(v) {
        try {
            var json = JSON.stringify(v);
            return json === undefined ? '' : json;
        } catch (e) {
            return ''; // a window, an element or anything else with cycles is not copied
        }
    }

    // --- Browser identity of the emulation level
    accessor(navigator, 'appName', function () { return 'Microsoft Internet Explorer'; });
    value(doc, 'documentMode', 9);

    // --- Events: attachEvent, detachEvent, fireEvent. The engine already keeps window.event,
    // srcElement, returnValue, cancelBubble and keyCode the way IE has them.
    var attached = new WeakMap();
    function eventType(name) {
        name = String(name).toLowerCase();
        return name.indexOf('on') === 0 && name.length > 2 ? name.substring(2) : null;
    }
    function attachEvent(name, handler) {
        var type = eventType(name);
        if (!type || typeof handler !== 'function')
            return false;
        var list = attached.get(this);
        if (!list)
            attached.set(this, list = []);
        for (var i = 0; i < list.length; i++) {
            if (list[i].type === type && list[i].handler === handler)
                return true;
        }
        // IE calls the handler on the window, not on the element.
        var listener = function (event) { return handler.call(win, event); };
        list.push({ type: type, handler: handler, listener: listener });
        this.addEventListener(type, listener, false);
        return true;
    }
    function detachEvent(name, handler) {
        var type = eventType(name), list = attached.get(this) || [];
        for (var i = 0; i < list.length; i++) {
            if (list[i].type === type && list[i].handler === handler) {
                this.removeEventListener(type, list[i].listener, false);
                list.splice(i, 1);
                return;
            }
        }
    }
    function fireEvent(name) {
        var event = (this.ownerDocument || doc).createEvent('HTMLEvents');
        event.initEvent(eventType(name), true, true);
        return this.dispatchEvent(event);
    }
    [Node.prototype, win].forEach(function (target) {
        value(target, 'attachEvent', attachEvent);
        value(target, 'detachEvent', detachEvent);
        value(target, 'fireEvent', fireEvent);
    });

    // --- document.all: the engine's own is falsy, so `if (document.all)` would skip the page's
    // IE path. This one is truthy, callable and holds the elements by position, id and name.
    // The collection is made again once the document changed: the observer says so at once when
    // asked (takeRecords), or later by itself.
    var allNow = null, watching = false;
    var changes = new MutationObserver(function () { allNow = null; });
    function nodeList(nodes) {
        var next = 0;
        value(nodes, 'item', function (i) { return nodes[i] || null; });
        value(nodes, 'nextNode', function () { return nodes[next++] || null; });
        value(nodes, 'reset', function () { next = 0; });
        return nodes;
    }
    function allCollection() {
        if (!watching) {
            changes.observe(doc, { childList: true, subtree: true, attributes: true, attributeFilter: ['id', 'name'] });
            watching = true;
        }
        if (changes.takeRecords().length)
            allNow = null;
        if (allNow)
            return allNow;
        var elements = Array.prototype.slice.call(doc.getElementsByTagName('*'));
        var named = Object.create(null);
        // A function's length is the number of its parameters and cannot be set here otherwise.
        var parameters = elements.map(function (element, i) { return 'p' + i; }).join(',');
        var all = new Function(parameters, 'return arguments.callee.item(arguments[0], arguments[1]);');
        elements.forEach(function (element, i) {
            all[i] = element;
            [element.id, element.getAttribute('name')].forEach(function (key, k, keys) {
                if (key && (k === 0 || key !== keys[0]))
                    (named[key] = named[key] || []).push(element);
            });
        });
        Object.keys(named).forEach(function (key) {
            if (key in all || /^\d+$/.test(key))
                return;
            value(all, key, named[key].length === 1 ? named[key][0] : nodeList(named[key]));
        });
        value(all, 'item', function (key, index) {
            var found = typeof key === 'number' || /^\d+$/.test(key) ? elements[key] : named[key];
            if (Array.isArray(found))
                found = found.length === 1 ? found[0] : index === undefined ? nodeList(found) : found[index];
            return found || null;
        });
        value(all, 'namedItem', function (key) { return all.item(String(key)); });
        value(all, 'tags', function (tag) { return doc.getElementsByTagName(tag); });
        return (allNow = all);
    }
    accessor(doc, 'all', allCollection);

    // --- ActiveX objects with a web equivalent; any other is a control this browser lacks.
    var xmlHttpIds = /^(microsoft|msxml2)\.xmlhttp(\.\d+\.\d+)?$/i;
    var xmlDomIds = /^(microsoft\.(xmldom|freethreadedxmldom)|msxml2?\.(freethreaded)?domdocument(\.\d+\.\d+)?)$/i;
    var selectionNamespaces = new WeakMap();
    var serializer = new XMLSerializer();

    function parseError(code, reason) {
        return { errorCode: code, reason: reason, srcText: '', line: 0, linepos: 0, filepos: 0, url: '' };
    }
    // MSXML drops the text between elements that is only white space.
    function dropBlankText(node) {
        for (var child = node.firstChild, next; child; child = next) {
            next = child.nextSibling;
            if (child.nodeType === 3 && !/\S/.test(child.nodeValue))
                node.removeChild(child);
            else if (child.nodeType === 1)
                dropBlankText(child);
        }
    }
    function readXml(target, text) {
        while (target.firstChild)
            target.removeChild(target.firstChild);
        var source = new DOMParser().parseFromString(String(text), 'text/xml');
        var failure = source.getElementsByTagName('parsererror')[0];
        if (!text || failure) {
            target.parseError = parseError(-1072896760, failure ? failure.textContent : 'empty document');
            return false;
        }
        for (var node = source.firstChild; node; node = node.nextSibling) {
            if (node.nodeType !== 10)
                target.appendChild(target.importNode(node, true));
        }
        if (!target.preserveWhiteSpace)
            dropBlankText(target);
        target.parseError = parseError(0, '');
        return true;
    }
    function xmlDocument() {
        var xml = doc.implementation.createDocument('', '', null);
        value(xml, 'async', true);
        value(xml, 'preserveWhiteSpace', false);
        value(xml, 'validateOnParse', true);
        value(xml, 'resolveExternals', false);
        value(xml, 'parseError', parseError(0, ''));
        value(xml, 'onreadystatechange', null);
        value(xml, 'loadXML', function (text) { return readXml(xml, text); });
        value(xml, 'load', function (url) {
            var request = new XMLHttpRequest(), wait = xml.async === false;
            request.open('GET', String(url), !wait);
            if (wait) {
                try {
                    request.send();
                } catch (e) {
                    xml.parseError = parseError(-2146697211, String(e));
                    return false;
                }
                return readXml(xml, request.responseText);
            }
            request.onreadystatechange = function () {
                if (request.readyState !== 4)
                    return;
                readXml(xml, request.responseText);
                if (typeof xml.onreadystatechange === 'function')
                    xml.onreadystatechange();
            };
            request.send();
            return true;
        });
        value(xml, 'setProperty', function (name, text) {
            if (String(name) !== 'SelectionNamespaces')
                return;
            var map = {}, pattern = /xmlns:([\w.-]+)\s*=\s*(['"])(.*?)\2/g, found;
            while ((found = pattern.exec(String(text))))
                map[found[1]] = found[3];
            selectionNamespaces.set(xml, map);
        });
        return xml;
    }
    function select(node, path, type) {
        var owner = node.nodeType === 9 ? node : node.ownerDocument;
        var map = selectionNamespaces.get(owner) || {};
        var resolve = function (prefix) {
            var root = owner.documentElement;
            return map[prefix] || (root ? root.lookupNamespaceURI(prefix) : null);
        };
        return owner.evaluate(String(path), node, resolve, type, null);
    }
    value(Node.prototype, 'selectNodes', function (path) {
        var result = select(this, path, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE), nodes = [];
        for (var i = 0; i < result.snapshotLength; i++)
            nodes.push(result.snapshotItem(i));
        return nodeList(nodes);
    });
    value(Node.prototype, 'selectSingleNode', function (path) {
        return select(this, path, XPathResult.FIRST_ORDERED_NODE_TYPE).singleNodeValue;
    });
    if (!('xml' in Node.prototype))
        accessor(Node.prototype, 'xml', function () { return serializer.serializeToString(this); });
    if (!('text' in Node.prototype)) {
        accessor(Node.prototype, 'text',
                 function () { return this.nodeType === 9 ? (this.documentElement ? this.documentElement.textContent : '') : this.textContent; },
                 function (text) { this.textContent = text; });
    }
    function ActiveXObject(progId) {
        var id = String(progId);
        if (xmlHttpIds.test(id)) {
            var request = new XMLHttpRequest();
            // Its responseXML is read as MSXML reads it.
            var native = Object.getOwnPropertyDescriptor(XMLHttpRequest.prototype, 'responseXML');
            if (native && native.get) {
                accessor(request, 'responseXML', function () {
                    var xml = native.get.call(request);
                    if (xml && !xml.parseError) {
                        dropBlankText(xml);
                        value(xml, 'parseError', parseError(0, ''));
                    }
                    return xml;
                });
            }
            return request;
        }
        if (xmlDomIds.test(id))
            return xmlDocument();
        bridge.missingControl(id);
        // What IE threw for a control that is not installed.
        var error = new Error('Automation 服务器不能创建对象');
        error.number = -2146827859;
        error.description = error.message;
        throw error;
    }
    value(win, 'ActiveXObject', ActiveXObject);

    // --- Styles and selection
    accessor(Element.prototype, 'currentStyle', function () {
        return (this.ownerDocument.defaultView || win).getComputedStyle(this, null);
    });
    accessor(Element.prototype, 'runtimeStyle', function () { return this.style; });

    function textField() {
        var field = doc.activeElement;
        if (!field)
            return null;
        var tag = field.tagName;
        return tag === 'TEXTAREA' || (tag === 'INPUT' && /^(text|search|password|url|tel|email|)$/i.test(field.type)) ? field : null;
    }
    function textRange() {
        var range = {}, field = textField(), selection = win.getSelection();
        var start = field ? field.selectionStart : 0, end = field ? field.selectionEnd : 0;
        var part = !field && selection.rangeCount ? selection.getRangeAt(0).cloneRange() : null;
        accessor(range, 'text', function () {
            return field ? field.value.substring(start, end) : part ? part.toString() : '';
        }, function (text) {
            text = String(text);
            if (field) {
                field.value = field.value.substring(0, start) + text + field.value.substring(end);
                end = start + text.length;
                field.selectionStart = field.selectionEnd = end;
            } else if (part) {
                part.deleteContents();
                part.insertNode(doc.createTextNode(text));
            }
        });
        accessor(range, 'htmlText', function () {
            if (!part)
                return range.text;
            var holder = doc.createElement('div');
            holder.appendChild(part.cloneContents());
            return holder.innerHTML;
        });
        value(range, 'parentElement', function () {
            if (field)
                return field;
            var node = part ? part.commonAncestorContainer : doc.body;
            return node.nodeType === 1 ? node : node.parentNode;
        });
        value(range, 'select', function () {});
        return range;
    }
    var selectionObject = {};
    accessor(selectionObject, 'type', function () { return textRange().text ? 'Text' : 'None'; });
    value(selectionObject, 'createRange', textRange);
    value(selectionObject, 'empty', function () { win.getSelection().removeAllRanges(); });
    value(doc, 'selection', selectionObject);

    // The clipboard answers only while the user is clicking or typing (the browser checks).
    function isText(format) { return String(format).toLowerCase() === 'text'; }
    value(win, 'clipboardData', {
        getData: function (format) { return isText(format) ? bridge.clipboardText() : null; },
        setData: function (format, text) { return isText(format) && bridge.setClipboardText(String(text)); },
        clearData: function () { return bridge.setClipboardText(''); }
    });

    // --- Dialogs. Arguments and answers travel as copies (JSON), as between two pages.
    function absolute(url) {
        var link = doc.createElement('a');
        link.href = String(url);
        return link.href;
    }
    value(win, 'showModalDialog', function (url, args, features) {
        return parsed(bridge.showModalDialog(absolute(url), serialised(args), String(features || '')));
    });
    value(win, 'showModelessDialog', function (url, args, features) {
        bridge.showModelessDialog(absolute(url), serialised(args), String(features || ''));
    });
    var dialogArguments = bridge.dialogArguments();
    if (dialogArguments !== null && dialogArguments !== undefined && dialogArguments !== '')
        value(win, 'dialogArguments', parsed(dialogArguments));
})(window.__lumettaIe);
delete window.__lumettaIe;
