kestorEngineSource()().then(m=>{const r=m.design("100","2","10","0.95","0.90");document.title="ok "+r.last;});
